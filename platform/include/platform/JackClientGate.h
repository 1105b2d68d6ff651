// The one road by which the process opens and closes JACK clients: the audio
// driver's and the MIDI ports'.
//
// libjack keeps what a client needs of its server (the wake-up futexes of
// the clients, indexed by each client's number on its server, and the maps
// of the server's graph) once for the whole process. Two clients of the
// process on two servers share those slots, and closing one, or its server
// going away, unmaps what the other's thread waits on: the process dies in
// libjack's thread. A new client opened while one of a stopped server is
// still open makes libjack close and free that one behind its owner's back.
// So every client of the process is opened and closed in a turn of its own,
// all of them are on one server, every one of them tells the gate when its
// server stops, and before a client opens on another server, or after a
// server stopped, the clients on the old one are closed first, and the turn
// waits for those closes: the MIDI ports close theirs and open them again
// on the new server once the turn ends.
//
// The gate is the process's own because libjack's state is; it holds no
// client itself.
#pragma once

#include <platform/JackCalls.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// How long a turn waits for the closes it started; the audio driver waits
// as long for its own.
inline constexpr std::chrono::milliseconds JackCloseLimit{2000};

// A JACK client that may be closed and opened again on another server (a
// MIDI port). The calls come with the turn held, from the thread holding
// it, never while the holder's own lock is held by that thread.
class JackClientHolder {
public:
    virtual ~JackClientHolder() = default;
    // Starts closing the client (the gate waits for the close); the holder
    // keeps which port was open, to open it again.
    virtual void LetGo() = 0;
    // Opens the client again (on the gate's server) and the port it had.
    virtual void ComeBack() = 0;
    // False while the holder has no client (its server was gone when it
    // came back): it comes back at the end of the next turn that makes room.
    virtual bool HasClient() const { return true; }
    // From the MIDI ports' watch (JackMidiPorts.cpp), every so often, on its
    // own thread without the turn: what the holder looks after by itself.
    // Must not wait long.
    virtual void Watch() {}
};

class JackClientGate {
public:
    static JackClientGate& Process();

    // Waits at most limit until no client is being opened or closed and no
    // call into libjack of an earlier turn is still under way, then takes
    // the turn; false when it did not come.
    bool Take(std::chrono::milliseconds limit);
    // Ends the turn: holders moved during it open their clients again first,
    // one after the other while no call into libjack is in flight; those
    // left when one is (an open that outlived its limit) come back at the
    // end of a later turn. Any thread may give it back.
    void Give();

    // With the turn, before a client opens on server ("" for the default
    // one): clients of the process on another server, or on one that
    // stopped, are closed first (the holders let go), and this waits up to
    // JackCloseLimit for those closes. False, with why, when a client that
    // cannot move (the audio driver's) is in the way, or when a close
    // outlived the limit (the user is told): no client may open then.
    bool MakeRoomOn(const std::string& server, std::string& why);
    // The server the process's clients are on, else the default one: where
    // a MIDI port opens its client.
    std::string Server() const;
    // The default server's name as the process started.
    std::string DefaultServer() const { return defaultServer; }
    // Which clients a server stop is news of: it changes whenever the
    // process's clients leave their server. Taken by a client as it opens.
    std::uint64_t Generation() const { return generation.load(); }

    // With the turn: a client that cannot move opened on server, or closed.
    void FixedOpened(const std::string& server);
    void FixedClosed();
    // A libjack call that may outlive its turn (on a thread of its own):
    // the next turn waits until it returned. Counted by the caller before
    // the thread starts, ended by that thread.
    void BeginCall();
    void EndCall();

    // From a client's shutdown callback (libjack's thread): the server
    // stopped. Raises a flag only, and only when the client opened in the
    // current generation: a client already let go tells nothing new.
    void ServerStopped(std::uint64_t clientGeneration);
    // The same from a client that cannot move (the driver's), which stops
    // telling before it closes.
    void ServerStopped();
    // Whether a client of the current generation heard its server stop.
    bool Stopped() const { return stopped.load(); }

    // For the MIDI ports' watch: no turn is under way, no client that cannot
    // move is open (the driver's own open brings the holders along), and the
    // holders' server stopped or a holder is without its client.
    bool HoldersAway() const;
    // Calls every holder's Watch.
    void WatchHolders();

    // Holders come and go with their clients.
    void Add(JackClientHolder* holder);
    void Remove(JackClientHolder* holder);

    // Where the user is told what the gate and the MIDI ports had to give up
    // on (any thread; the function must not wait). None: standard error.
    using MessageFunction = void (*)(const char* text);
    void SetMessageFunction(MessageFunction tell);
    void ClearMessageFunction(MessageFunction tell);
    void Tell(const std::string& text);

private:
    JackClientGate();
    std::string Resolve(const std::string& server) const;
    // Give's check before holder next of comeBack comes back: true, with
    // that one and the rest moved again, while a call is in libjack.
    bool CallInFlight(const std::vector<JackClientHolder*>& comeBack, std::size_t next);

    // The turn and the calls into libjack that outlived theirs.
    JackTurnState turn;
    // What follows, except where said.
    mutable std::mutex mutex;
    // Held while holders are told to let go or come back, and while one is
    // added or removed: a holder never goes while it is being told. Taken
    // before mutex, never after it.
    mutable std::mutex holdersMutex;
    int fixedClients = 0;
    std::string server;  // where the clients are; meaningful while any is open
    // Raised from libjack's shutdown callbacks, which take no lock.
    std::atomic<bool> stopped{false};
    std::atomic<std::uint64_t> generation{1};
    std::atomic<MessageFunction> tellUser{nullptr};
    int holderCount = 0;  // holders.size(), read under mutex
    std::string defaultServer;
    std::vector<JackClientHolder*> holders;
    // Holders that let go during this turn, and where they were.
    std::vector<JackClientHolder*> moved;
    std::string movedFrom;
};

// Takes the turn for a scope; gives it back at its end when it came.
class JackTurn {
public:
    explicit JackTurn(std::chrono::milliseconds limit) : taken(JackClientGate::Process().Take(limit)) {}
    ~JackTurn() {
        if (taken) JackClientGate::Process().Give();
    }
    JackTurn(const JackTurn&) = delete;
    JackTurn& operator=(const JackTurn&) = delete;
    explicit operator bool() const { return taken; }

private:
    bool taken;
};

}  // namespace platform
