// The sequence editor's model over a test session: a view that records what
// the editor asks of it, keys typed as the window hands them over, and the
// events of a track written as text.
#pragma once

#include "SessionTestSupport.h"

#include "core/edits/PatternEdits.h"
#include "core/edits/SequenceEdits.h"
#include "core/sequence/SeqEditor.h"

#include <sequence/SeqTrack.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct RecordingSeqView final : ISeqEditorView {
    int all = 0;
    int lists = 0;
    int statuses = 0;
    std::vector<patterngrid::PixelRect> rects;

    void InvalidateAll() override { ++all; }
    void InvalidateRect(const patterngrid::PixelRect& rect) override { rects.push_back(rect); }
    void ListChanged() override { ++lists; }
    void StatusChanged() override { ++statuses; }
};

// A client area of `tracks` whole columns and `rows` whole rows.
constexpr int SeqWidth(int tracks) { return seqgrid::PositionLineX + seqgrid::ColumnWidth * tracks; }
constexpr int SeqHeight(int rows) { return seqgrid::RowTop + seqgrid::RowHeight * rows; }

struct SeqFixture : SessionFixture {
    std::unique_ptr<CSeqEditor> editor = std::make_unique<CSeqEditor>(*session);
    RecordingSeqView view;

    SeqFixture()
    {
        editor->SetView(&view);
        editor->SetClientSize(SeqWidth(4), SeqHeight(20));
    }
    ~SeqFixture() { editor.reset(); }

    CSequenceEdits& Edits() { return session->Sequence(); }
    CHostMachine* WithPatterns(const std::string& type, const std::string& name, const std::vector<std::string>& names,
                               int rows = 4)
    {
        CHostMachine* machine = Add(type, name);
        if (!machine)
            throw std::runtime_error("no machine " + name);
        for (const std::string& pattern : names) {
            if (!session->Patterns().NewPattern(machine, pattern, rows))
                throw std::runtime_error("no pattern " + pattern);
        }
        return machine;
    }

    static KeyInput KeyOf(int key, bool ctrl = false, char text = 0)
    {
        KeyInput input;
        input.key = key;
        input.scanCode = UsScanCodeOf(key);
        input.ctrl = ctrl;
        input.text = text;
        return input;
    }
    void Press(int key, bool ctrl = false) { editor->OnKey(KeyOf(key, ctrl)); }
    // A character as its key gives it: letters and digits on their keys,
    // others on a key the editor does not know.
    void Type(char c)
    {
        int upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        bool keyed = vkey::IsLetter(upper) || vkey::IsDigit(upper);
        editor->OnKey(KeyOf(keyed ? upper : vkey::Other, false, c));
    }
    // Words separated by blanks: key names ("Down", "PgDn", "Del", "Space",
    // "^B" for Ctrl+B, "^Right" ...), 'c for the character c, +n for the
    // cursor moved down by n positions.
    void Keys(const std::string& script)
    {
        std::istringstream words(script);
        std::string word;
        while (words >> word) {
            if (word[0] == '\'' && word.size() == 2) {
                Type(word[1]);
                continue;
            }
            if (word[0] == '+') {
                editor->MoveCursorDown(std::stoi(word.substr(1)));
                continue;
            }
            bool ctrl = word[0] == '^';
            std::string name = ctrl ? word.substr(1) : word;
            Press(KeyNamed(name), ctrl);
        }
    }
    static int KeyNamed(const std::string& name)
    {
        struct Named {
            const char* name;
            int key;
        };
        static const Named keys[] = {
            {"Down", vkey::Down},     {"Up", vkey::Up},         {"PgDn", vkey::PageDown}, {"PgUp", vkey::PageUp},
            {"Right", vkey::Right},   {"Left", vkey::Left},     {"Del", vkey::Delete},    {"Ins", vkey::Insert},
            {"Space", vkey::Space},   {"Home", vkey::Home},     {"B", 'B'},               {"E", 'E'},
        };
        for (const Named& k : keys) {
            if (name == k.name)
                return k.key;
        }
        throw std::runtime_error("no key " + name);
    }

    // "0:00 16:<mute>": the events of a track that are not empty.
    std::string Events(int track) const
    {
        const CSeqTrack* t = editor->Track(track);
        if (!t)
            return "none";
        std::string text;
        for (int p = 0; p < t->GetEventCount(); ++p) {
            const SeqEvent& event = t->Events()[static_cast<size_t>(p)];
            if (event.IsEmpty())
                continue;
            if (!text.empty())
                text += ' ';
            text += std::to_string(p) + ":" + event.name + (event.loop ? "*" : "");
        }
        return text;
    }
    std::vector<int> Loop() { return {Song().loopStart.load(), Song().loopEnd.load(), Song().songEnd.load()}; }
};
