/*
 * A test loader that opens only the paths listed in libraries_ and answers symbols from the table
 * given for that path, with error texts worded like the dynamic loader's.
 */
#include <platform/FakeLibraryLoader.h>

namespace platform {
namespace {

class FakeLibrary : public Library {
public:
    FakeLibrary(std::string path, FakeLibraryLoader::Symbols symbols)
        : path_(std::move(path)), symbols_(std::move(symbols)) {}
    void* Symbol(const char* name, std::string& error) const override {
        auto found = symbols_.find(name);
        // A symbol listed with a null address counts as undefined, so Symbol never returns null
        // without setting an error.
        if (found == symbols_.end() || !found->second) {
            error = path_ + ": undefined symbol: " + name;
            return nullptr;
        }
        return found->second;
    }

private:
    std::string path_;
    FakeLibraryLoader::Symbols symbols_;
};

}  // namespace

std::unique_ptr<Library> FakeLibraryLoader::Open(const std::string& path, std::string& error) {
    auto found = libraries_.find(path);
    if (found == libraries_.end()) {
        error = path + ": cannot open shared object file: No such file or directory";
        return nullptr;
    }
    return std::make_unique<FakeLibrary>(path, found->second);
}

}  // namespace platform
