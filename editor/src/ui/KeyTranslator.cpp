/*
 * Turns Qt key events into the core's KeyInput. The event's modifiers are taken over, and its Qt
 * key becomes a virtual key, tried first as a keypad key when the keypad modifier is set. The
 * native scan code minus 8 gives the position, the digit row is renamed by position, and a US
 * position stands in when there is none. Only printable ASCII is kept as text. ChordOf runs a
 * made-up event through the same path and keeps only the key and modifiers.
 */
#include "ui/KeyTranslator.h"

#include <QKeyEvent>

namespace {

// Kernel key codes are X and Wayland key codes minus this.
constexpr quint32 NativeScanOffset = 8;

// Digits become consecutive keypad keys, so Key_7 gives Keypad0 + 7. None tells VirtualKey to fall
// back to the plain mapping.
int KeypadKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return vkey::Keypad0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Plus: return vkey::KeypadPlus;
    case Qt::Key_Minus: return vkey::KeypadMinus;
    case Qt::Key_Asterisk: return vkey::KeypadMultiply;
    case Qt::Key_Slash: return vkey::KeypadDivide;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vkey::KeypadPoint;
    case Qt::Key_Enter: return vkey::KeypadEnter;
    default: return vkey::None;  // with NumLock off: the keys they stand for
    }
}

// Letters give uppercase ASCII and digits give ASCII digits. F1 to F24 are taken as consecutive
// from vkey::F1, so Key_F3 gives F1 + 2. Anything unlisted is Other.
int PlainKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return vkey::F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return vkey::Backspace;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab. It becomes Tab here, and TranslateKey sets shift for it.
    case Qt::Key_Backtab: return vkey::Tab;
    case Qt::Key_Return: return vkey::Return;
    // Key_Enter maps to KeypadEnter even without the keypad modifier, so chords are bound for both
    // Return and KeypadEnter.
    case Qt::Key_Enter: return vkey::KeypadEnter;
    case Qt::Key_Shift: return vkey::Shift;
    case Qt::Key_Control: return vkey::Control;
    case Qt::Key_Alt: return vkey::Alt;
    case Qt::Key_Escape: return vkey::Escape;
    case Qt::Key_Space: return vkey::Space;
    case Qt::Key_PageUp: return vkey::PageUp;
    case Qt::Key_PageDown: return vkey::PageDown;
    case Qt::Key_End: return vkey::End;
    case Qt::Key_Home: return vkey::Home;
    case Qt::Key_Left: return vkey::Left;
    case Qt::Key_Up: return vkey::Up;
    case Qt::Key_Right: return vkey::Right;
    case Qt::Key_Down: return vkey::Down;
    case Qt::Key_Insert: return vkey::Insert;
    case Qt::Key_Delete: return vkey::Delete;
    default: return vkey::Other;
    }
}

int VirtualKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (int keypad = KeypadKey(key); keypad != vkey::None)
            return keypad;
    }
    return PlainKey(key);
}

}  // namespace

KeyInput TranslateKey(const QKeyEvent& event)
{
    KeyInput input;
    Qt::KeyboardModifiers modifiers = event.modifiers();
    input.ctrl = (modifiers & Qt::ControlModifier) != 0;
    input.shift = (modifiers & Qt::ShiftModifier) != 0 || event.key() == Qt::Key_Backtab;
    input.alt = (modifiers & Qt::AltModifier) != 0;
    bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    input.key = VirtualKey(event.key(), modifiers);
    quint32 native = event.nativeScanCode();
    // Codes of 8 or less, including the 0 of made-up events, give 0. An X key code of 38 gives 30.
    input.scanCode = native > NativeScanOffset ? static_cast<int>(native - NativeScanOffset) : 0;
    // The digit row by position, as the letters are by meaning: on layouts
    // whose digits need Shift the keys still are 0..9.
    if (!keypad && input.scanCode >= 2 && input.scanCode <= 11)
        input.key = input.scanCode == 11 ? '0' : '0' + input.scanCode - 1;
    // This runs after the digit remap, so a made-up event keeps the key it was given and only
    // gains a position.
    if (input.scanCode == 0 && !keypad)
        input.scanCode = UsScanCodeOf(input.key);
    QString text = event.text();
    // Control characters and anything outside 0x20 to 0x7E leave text at its default.
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F)
        input.text = static_cast<char>(text[0].unicode());
    return input;
}

KeyChord ChordOf(QKeyCombination combination)
{
    // The made-up event carries no native scan code, so TranslateKey's US fallback fills the
    // position. ChordOf drops that position anyway.
    QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    KeyInput input = TranslateKey(event);
    return KeyChord{input.key, input.ctrl, input.shift, input.alt};
}
