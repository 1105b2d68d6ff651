// An X server of the test's own (Xvfb on a display it picks itself), for
// tests that need the X keyboard extension. Start it before the
// application object exists.
#pragma once

#include <string>

#include <sys/types.h>

class CPrivateXServer {
public:
    CPrivateXServer();
    ~CPrivateXServer();
    CPrivateXServer(const CPrivateXServer&) = delete;
    CPrivateXServer& operator=(const CPrivateXServer&) = delete;

    bool Running() const { return !display.empty(); }
    // ":N", or empty when Xvfb could not be started.
    const std::string& Display() const { return display; }
    const std::string& Error() const { return error; }

private:
    pid_t pid = -1;
    std::string display;
    std::string error;
};
