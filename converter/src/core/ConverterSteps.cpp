// The steps the program runs with. Merging and song listing are not in
// place yet: they end their run with a clear message.
#include "core/ConversionSteps.h"

#include "core/convert/ConvertDriver.h"

namespace m2quom {

namespace {

class ConverterSteps final : public ConversionSteps {
public:
    bool convertFile(RunContext& ctx, const std::string& input, const std::string& output) override {
        return convert_file(ctx, input, output);
    }
    bool mergeSongs(RunContext& ctx, const std::string&, const std::string&, const std::string&) override {
        ctx.log.fatal("merging files is not available in this version");
    }
    std::vector<ListedMachine> listMachines(RunContext& ctx, const std::string&) override {
        ctx.log.fatal("reading song files is not available in this version");
    }
};

} // namespace

std::unique_ptr<ConversionSteps> makeConversionSteps() { return std::make_unique<ConverterSteps>(); }

} // namespace m2quom
