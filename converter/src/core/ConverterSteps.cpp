// The steps the program runs with.
#include "core/ConversionSteps.h"

#include "core/convert/ConvertDriver.h"
#include "core/song/SongListing.h"
#include "core/song/SongMerge.h"

namespace m2quom {

namespace {

// Passes each step unchanged to the conversion, merge and listing functions; it has no fields, so
// one instance holds no state between calls.
class ConverterSteps final : public ConversionSteps {
public:
    bool convertFile(RunContext& ctx, const std::string& input, const std::string& output) override {
        return convert_file(ctx, input, output);
    }
    bool mergeSongs(RunContext& ctx, const std::string& inputI, const std::string& inputII,
                    const std::string& output) override {
        return merge_songs(ctx, inputI, inputII, output);
    }
    std::vector<ListedMachine> listMachines(RunContext& ctx, const std::string& inputI) override {
        // listMachines is served by list_generators and returns its list as is.
        return list_generators(ctx, inputI);
    }
};

} // namespace

// Each call gives a new, separate instance.
std::unique_ptr<ConversionSteps> makeConversionSteps() { return std::make_unique<ConverterSteps>(); }

} // namespace m2quom
