// Until the readers, writers and merge are in place, every step ends its run
// with a clear message; the run, its log and its messages work as they will.
#include "core/ConversionSteps.h"

namespace m2quom {

namespace {

class PendingSteps final : public ConversionSteps {
public:
    bool convertFile(RunContext& ctx, const std::string&, const std::string&) override {
        ctx.resetRunState();
        ctx.log.fatal("converting files is not available in this version");
    }
    bool mergeSongs(RunContext& ctx, const std::string&, const std::string&, const std::string&) override {
        ctx.log.fatal("merging files is not available in this version");
    }
    std::vector<ListedMachine> listMachines(RunContext& ctx, const std::string&) override {
        ctx.log.fatal("reading song files is not available in this version");
    }
};

} // namespace

std::unique_ptr<ConversionSteps> makeConversionSteps() { return std::make_unique<PendingSteps>(); }

} // namespace m2quom
