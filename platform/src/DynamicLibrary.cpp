#include <platform/DynamicLibrary.h>

#include <dlfcn.h>
#include <mutex>

namespace platform {
namespace {
// dlerror's text belongs to the last dl call of the thread; keep the call and
// its text together.
std::mutex dlMutex;
}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string& error) {
    // A name without '/' would be searched for along LD_LIBRARY_PATH and a
    // relative one against the current folder: only ever load what was asked.
    if (path.empty() || path[0] != '/') {
        error = "cannot load " + path + ": not an absolute path";
        return nullptr;
    }
    std::lock_guard lock(dlMutex);
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot load " + path;
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path));
}

void* DynamicLibrary::Symbol(const char* name, std::string& error) const {
    std::lock_guard lock(dlMutex);
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* reason = dlerror();
        error = reason ? reason : path_ + ": symbol " + name + " is null";
    }
    return address;
}

}  // namespace platform
