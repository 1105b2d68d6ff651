// A shared library loaded with dlopen. Libraries are never unloaded: objects
// and code from them may live until the process ends.
#pragma once

#include <platform/Library.h>

#include <string>
#include <utility>

namespace platform {

class DynamicLibrary : public Library {
public:
    // Loads an absolute path with every symbol bound now and kept local to
    // the library. Null, with the loader's reason, on failure.
    static std::unique_ptr<DynamicLibrary> Open(const std::string& path, std::string& error);

    void* Symbol(const char* name, std::string& error) const override;
    const std::string& Path() const { return path_; }

private:
    DynamicLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

class DynamicLibraryLoader : public LibraryLoader {
public:
    std::unique_ptr<Library> Open(const std::string& path, std::string& error) override {
        return DynamicLibrary::Open(path, error);
    }
};

}  // namespace platform
