// The pattern window's models over a test session: the frame model with its
// editor, a view that records what the editor asks it to repaint, and keys
// typed as the window would hand them over.
#pragma once

#include "SessionTestSupport.h"

#include "core/edits/PatternEdits.h"
#include "core/pattern/PatternFrameModel.h"

#include <pattern/Pattern.h>

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct RecordingPatternView final : IPatternView {
    int all = 0;
    std::vector<patterngrid::PixelRect> rects;
    int barMax = -1;
    int barPosition = -1;

    void InvalidateAll() override { ++all; }
    void InvalidateRect(const patterngrid::PixelRect& rect) override { rects.push_back(rect); }
    void SetScrollBar(int max, int position) override
    {
        barMax = max;
        barPosition = position;
    }
    void Clear()
    {
        all = 0;
        rects.clear();
    }
};

// A grid of `columns` characters and `rows` lines.
constexpr int GridWidth(int columns) { return patterngrid::GridLeft + patterngrid::CharWidth * columns; }
constexpr int GridHeight(int rows) { return patterngrid::GridTop + patterngrid::RowHeight * rows; }

struct PatternFixture : SessionFixture {
    std::unique_ptr<CPatternFrameModel> frame = std::make_unique<CPatternFrameModel>(*session);
    CPatternEditor& editor = frame->Editor();
    RecordingPatternView view;

    PatternFixture()
    {
        editor.SetView(&view);
        editor.SetClientSize(GridWidth(100), GridHeight(20));
    }
    ~PatternFixture() { frame.reset(); }

    CPatternEdits& Edits() { return session->Patterns(); }
    // A new pattern of the shown machine, shown.
    CPattern* NewPattern(const std::string& name, int rows)
    {
        CPattern* pattern = Edits().NewPattern(editor.Machine(), name, rows);
        editor.SetPattern(name);
        return pattern;
    }
    // The machine of that name, chosen in the machine list.
    void Choose(const std::string& name) { frame->ChooseMachine(frame->List(PatternFrameList::Machines).FindExact(name)); }
    // A new machine, shown.
    CHostMachine* Show(const std::string& type, const std::string& name)
    {
        CHostMachine* machine = Add(type, name);
        Choose(name);
        return machine;
    }
    int Cell(int row, int group, int column, int param) const { return editor.Value(row, group, column, param); }
    void SetCell(int row, int group, int column, int param, int value)
    {
        Edits().SetValue(editor.Pattern(), row, group, column, param, value);
    }

    static KeyInput KeyOf(int key, bool ctrl = false, bool shift = false, char text = 0)
    {
        KeyInput input;
        input.key = key;
        input.scanCode = UsScanCodeOf(key);
        input.ctrl = ctrl;
        input.shift = shift;
        input.text = text;
        return input;
    }
    void Press(int key, bool ctrl = false, bool shift = false) { editor.OnKey(KeyOf(key, ctrl, shift)); }
    void Press(int key, int times)
    {
        for (int i = 0; i < times; ++i)
            Press(key);
    }
    // Letters and digits as their keys (with their characters), others as
    // characters of a key the editor does not know.
    void Type(const std::string& text)
    {
        for (char c : text) {
            int upper = std::toupper(static_cast<unsigned char>(c));
            bool keyed = vkey::IsLetter(upper) || vkey::IsDigit(upper);
            editor.OnKey(KeyOf(keyed ? upper : vkey::Other, false, c == '<' || c == '>' || c == '*', c));
        }
    }
    void MoveTo(int row, int group, int column, int param, int digit)
    {
        // Through the editor's own moves: End starts Home's count again, and
        // Home four times is row 0 of the first usable group.
        Press(vkey::End);
        Press(vkey::Home, 4);
        while (editor.Cursor().group != group || editor.Cursor().column != column || editor.Cursor().param != param ||
               editor.Cursor().digit != digit) {
            PatternCursor before = editor.Cursor();
            Press(vkey::Right);
            if (editor.Cursor() == before)
                throw std::runtime_error("cell not reached");
        }
        for (int r = 0; r < row; ++r)
            Press(vkey::Down);
    }
};
