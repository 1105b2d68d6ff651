// A library loader for tests: "libraries" are tables of symbols registered
// under a path; any other path fails to load.
#pragma once

#include <platform/Library.h>

#include <map>
#include <string>
#include <utility>

namespace platform {

class FakeLibraryLoader : public LibraryLoader {
public:
    using Symbols = std::map<std::string, void*>;

    void Add(const std::string& path, Symbols symbols) { libraries_[path] = std::move(symbols); }
    std::unique_ptr<Library> Open(const std::string& path, std::string& error) override;

private:
    std::map<std::string, Symbols> libraries_;
};

}  // namespace platform
