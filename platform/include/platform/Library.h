// Loaded libraries, behind an interface so that tests can hand out symbols
// of their own instead of loading files.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Library {
public:
    virtual ~Library() = default;  // never unloads: the code stays mapped until the process ends
    // The address of an exported symbol, or null with a reason in error.
    virtual void* Symbol(const char* name, std::string& error) const = 0;
};

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Null with a reason in error when the library cannot be loaded.
    virtual std::unique_ptr<Library> Open(const std::string& path, std::string& error) = 0;
};

}  // namespace platform
