// The song's info text: free notes kept in the song file. User-interface
// thread only: the text is read by this thread alone (the views, loading and
// saving), so it needs no lock.
#pragma once

#include <cstddef>
#include <string>

class CChangeStream;
class CSong;

class CInfoTextEdits {
public:
    // The longest text an edit may leave: far more than notes need, and
    // small enough to convert on every keystroke.
    static constexpr size_t MaxBytes = size_t{1} << 20;

    CInfoTextEdits(CSong& song, CChangeStream& changes) : song(song), changes(changes) {}

    // The text as the song file holds it: Latin-1, lines ended by CR LF.
    const std::string& Text() const;
    // Publishes InfoTextChanged when the text changed; false (nothing
    // changed) for a text longer than MaxBytes.
    bool SetText(const std::string& text);

private:
    CSong& song;
    CChangeStream& changes;
};
