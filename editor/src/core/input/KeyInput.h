// A key press as the editor's views and the accelerator table see it, in
// terms of our own: a virtual key (the key's meaning: letters and digits as
// their upper-case character, the keypad apart from the main keys), the
// key's position on the keyboard as a set-1 scan code (what the note keys
// go by, whatever the layout), the modifiers, and the character it types.
#pragma once

namespace vkey {
inline constexpr int None = 0;
inline constexpr int Backspace = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Return = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Alt = 0x12;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int PageUp = 0x21;
inline constexpr int PageDown = 0x22;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
// '0'..'9' and 'A'..'Z' are their characters.
inline constexpr int Keypad0 = 0x60;  // .. Keypad9 = 0x69
inline constexpr int KeypadMultiply = 0x6A;
inline constexpr int KeypadPlus = 0x6B;
inline constexpr int KeypadEnter = 0x6C;
inline constexpr int KeypadMinus = 0x6D;
inline constexpr int KeypadPoint = 0x6E;
inline constexpr int KeypadDivide = 0x6F;
inline constexpr int F1 = 0x70;  // .. F12 = 0x7B
// Keys of no use to the editor (punctuation and the like).
inline constexpr int Other = 0xFF;

constexpr int Function(int n) { return F1 + n - 1; }
constexpr bool IsDigit(int key) { return key >= '0' && key <= '9'; }
constexpr bool IsLetter(int key) { return key >= 'A' && key <= 'Z'; }
}  // namespace vkey

struct KeyInput {
    int key = vkey::None;
    // Set-1 scan code of the key's position; 0 when not known.
    int scanCode = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    // The printable character the key types (0 for none).
    char text = 0;
};

// The set-1 scan code of a key's position on a US keyboard, for key events
// that carry none (synthetic ones); 0 for a key not on the main block.
int UsScanCodeOf(int key);
