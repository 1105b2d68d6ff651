// The audio output driver interface of Quom.
//
// A driver is a shared library in WaveOutput/ exporting GetADInfo and NewAD.
// The host stores the driver's settings functions into the object, then
// calls Initialize; from then on the driver's own thread pulls sound from
// the host's audio callback until Close returns.
#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define QUOM_DRIVER_EXPORT __attribute__((visibility("default")))
#else
#define QUOM_DRIVER_EXPORT
#endif

// The host's audio callback: *frames holds the number of frames wanted; the
// host lowers it to at most 256, writes it back and returns that many
// interleaved stereo float frames (full scale 32768.0), valid until the next
// call. The driver outputs exactly the number written back.
using AudioWorkCallback = float* (*)(int* frames);

constexpr int MaxAudioBlockFrames = 256;

// Settings functions, working in the settings section named after the driver.
// The string getter's buffer holds the default on entry and receives the
// value, never more than bufferSize bytes including the terminating 0.
using DriverGetStringFunction = void (*)(const char* key, char* buffer, int bufferSize);
using DriverWriteStringFunction = void (*)(const char* key, const char* value);
using DriverGetIntFunction = int (*)(const char* key, int defaultValue);
using DriverWriteIntFunction = void (*)(const char* key, int value);

// How a driver tells the user why its device did not open or stopped
// working: a line of text, such as "JACK: no server answers (status 0x11)".
// The host's function may be called from any thread, the driver's own
// included (but not from inside the audio callback); it copies the text,
// queues it for the host's window and returns at once.
using DriverMessageFunction = void (*)(const char* text);

// How a driver that is a client of a sound server shares it with the
// host's own clients of the same kind (its MIDI ports). JACK's client
// library keeps one server's state for the whole process: every client of
// the process must be opened and closed in a turn of its own, all of them
// on one server, and a client of a server that stopped must be closed
// before another one opens. The host hands a driver library these
// functions; a driver calls them around each open and close.
struct CADClientTurn {
    // Waits at most limitMs until no client of the process is being opened
    // or closed, and takes the turn: 1 when it came, 0 when it did not.
    int (*Take)(int limitMs);
    // With the turn, before the driver opens a client on server (empty: the
    // default one): the host closes its own clients on another server or on
    // a stopped one, and opens them on the new server when the turn ends.
    // 0, with a reason in why (at most whySize bytes with its 0), when it
    // cannot make room.
    int (*MakeRoomOn)(const char* server, char* why, int whySize);
    // With the turn: the driver opened a client on server, or closed one.
    void (*Opened)(const char* server);
    void (*Closed)();
    // Ends the turn; any thread may.
    void (*Give)();
    // A call into the client library that goes on on a thread of its own
    // after its turn ended (an open or close the driver stopped waiting
    // for): the next turn waits for it. Begin before the thread starts.
    void (*BeginCall)();
    void (*EndCall)();
    // From the client library's shutdown callback: the server stopped. Only
    // raises a flag; never waits.
    void (*ServerStopped)();
};

struct CADInfo {
    const char* name;
};

class CWaveOutputDriver {
public:
    virtual ~CWaveOutputDriver() = default;                              // 0
    // mainWindow is an opaque handle of the host's main window, or null.
    virtual void Initialize(void* mainWindow, AudioWorkCallback callback) = 0;  // 1
    virtual void Close() = 0;                                            // 2
    virtual bool Enable(bool enable) = 0;                                // 3
    virtual int WritePosition() = 0;                                     // 4
    virtual int PlayPosition() = 0;                                      // 5
    virtual void Configure() = 0;                                        // 6

    int samplesPerSecond = 44100;
    int unused = 0;
    DriverGetStringFunction GetProfileString = nullptr;
    DriverWriteStringFunction WriteProfileString = nullptr;
    DriverGetIntFunction GetProfileInt = nullptr;
    DriverWriteIntFunction WriteProfileInt = nullptr;
};

extern "C" {
QUOM_DRIVER_EXPORT const CADInfo* GetADInfo();
QUOM_DRIVER_EXPORT CWaveOutputDriver* NewAD();
// Optional: the host hands the library its message function before it makes
// a driver object of the library. A library without this export still works;
// its messages just don't reach the host's window.
QUOM_DRIVER_EXPORT void SetADMessageFunction(DriverMessageFunction function);
// Optional: the host hands a library that is a sound server's client its
// turn functions, before it makes a driver object of the library. The
// record stays valid while the library is loaded.
QUOM_DRIVER_EXPORT void SetADClientTurn(const CADClientTurn* turn);
}

using GetADInfoFunction = const CADInfo* (*)();
using NewADFunction = CWaveOutputDriver* (*)();
using SetADMessageFunctionFunction = void (*)(DriverMessageFunction function);
using SetADClientTurnFunction = void (*)(const CADClientTurn* turn);

static_assert(sizeof(CWaveOutputDriver) == 48, "table pointer, two ints, four functions");
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(CWaveOutputDriver, samplesPerSecond) == 8 &&
              offsetof(CWaveOutputDriver, unused) == 12 &&
              offsetof(CWaveOutputDriver, GetProfileString) == 16 &&
              offsetof(CWaveOutputDriver, WriteProfileInt) == 40, "CWaveOutputDriver fields");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
