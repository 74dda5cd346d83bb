// SDL scancodes to virtual keys (positions of a US keyboard, as Windows reports them).
#include "present_internal.h"

#include <SDL.h>

namespace win32 {

// Translates key numbers with fixed tables that keep no state, so the functions can be called in
// any order. A scancode gives a virtual key, where runs that are consecutive on both sides are
// computed by offset and the rest go through a switch. A media key's scancode also gives an
// application command from a second switch. The text test takes the virtual key, not the scancode,
// so its input is the result of the first translation. Keys without an entry give 0, and 0 types
// no text.
UINT VirtualKeyFromScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + static_cast<UINT>(scancode - SDL_SCANCODE_A);
    // SDL numbers the digit row 1 to 9 and then 0, while the character '0' comes before '1'. So 0
    // can't join this range and has its own case below. SDL_SCANCODE_5 lies 4 above SDL_SCANCODE_1
    // and gives '1' + 4 = '5'.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + static_cast<UINT>(scancode - SDL_SCANCODE_1);
    // SDL numbers F13 and up apart from F1 to F12, so a longer range here would take in unrelated
    // keys; those keys end in the default case.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + static_cast<UINT>(scancode - SDL_SCANCODE_F1);
    // The keypad has the digit row's order, with 0 after 9. The result is the digit key whatever
    // the state of Num Lock, which isn't looked at here.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD1 + static_cast<UINT>(scancode - SDL_SCANCODE_KP_1);
    switch (scancode) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_KP_0:
        return VK_NUMPAD0;
    case SDL_SCANCODE_RETURN:
        return VK_RETURN;
    // Both Enter keys give one virtual key, so a caller that must tell them apart needs the
    // scancode.
    case SDL_SCANCODE_KP_ENTER:
        return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
        return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK:
        return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
        return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
        return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
        return VK_INSERT;
    case SDL_SCANCODE_HOME:
        return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
        return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
        return VK_DELETE;
    case SDL_SCANCODE_END:
        return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
        return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
        return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
        return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
        return VK_ADD;
    case SDL_SCANCODE_KP_PERIOD:
        return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION:
        return VK_APPS;
    // Modifiers keep their side. VK_CONTROL, VK_SHIFT and VK_MENU are never returned, and
    // KeysymOfVirtualKey likewise knows just the sided codes.
    case SDL_SCANCODE_LCTRL:
        return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
        return VK_RCONTROL;
    case SDL_SCANCODE_LSHIFT:
        return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return VK_RSHIFT;
    case SDL_SCANCODE_LALT:
        return VK_LMENU;
    case SDL_SCANCODE_RALT:
        return VK_RMENU;
    case SDL_SCANCODE_LGUI:
        return VK_LWIN;
    case SDL_SCANCODE_RGUI:
        return VK_RWIN;
    case SDL_SCANCODE_VOLUMEUP:
        return VK_VOLUME_UP;
    case SDL_SCANCODE_VOLUMEDOWN:
        return VK_VOLUME_DOWN;
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE:
        return VK_VOLUME_MUTE;
    case SDL_SCANCODE_AUDIONEXT:
        return VK_MEDIA_NEXT_TRACK;
    case SDL_SCANCODE_AUDIOPREV:
        return VK_MEDIA_PREV_TRACK;
    case SDL_SCANCODE_AUDIOSTOP:
        return VK_MEDIA_STOP;
    case SDL_SCANCODE_AUDIOPLAY:
        return VK_MEDIA_PLAY_PAUSE;
    default:
        return 0;
    }
}

short AppCommandFromScancode(int scancode) {
    switch (scancode) {
    case SDL_SCANCODE_VOLUMEUP:
        return APPCOMMAND_VOLUME_UP;
    case SDL_SCANCODE_VOLUMEDOWN:
        return APPCOMMAND_VOLUME_DOWN;
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE:
        return APPCOMMAND_VOLUME_MUTE;
    case SDL_SCANCODE_AUDIONEXT:
        return APPCOMMAND_MEDIA_NEXTTRACK;
    case SDL_SCANCODE_AUDIOPREV:
        return APPCOMMAND_MEDIA_PREVIOUSTRACK;
    case SDL_SCANCODE_AUDIOSTOP:
        return APPCOMMAND_MEDIA_STOP;
    case SDL_SCANCODE_AUDIOPLAY:
        return APPCOMMAND_MEDIA_PLAY_PAUSE;
    // Rewind and fast forward have a command but no virtual key: VirtualKeyFromScancode gives 0
    // for them, so a 0 there doesn't rule out a command here.
    case SDL_SCANCODE_AUDIOREWIND:
        return APPCOMMAND_MEDIA_REWIND;
    case SDL_SCANCODE_AUDIOFASTFORWARD:
        return APPCOMMAND_MEDIA_FAST_FORWARD;
    default:
        return 0;
    }
}

bool KeyTypesText(UINT vk) {
    // The argument must be a virtual key, not a character: lowercase 'a' is 0x61, the same number
    // as VK_NUMPAD1.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9))
        return true;
    switch (vk) {
    case VK_SPACE:
    case VK_OEM_MINUS:
    case VK_OEM_PLUS:
    case VK_OEM_1:
    case VK_OEM_2:
    case VK_OEM_3:
    case VK_OEM_4:
    case VK_OEM_5:
    case VK_OEM_6:
    case VK_OEM_7:
    case VK_OEM_102:
    case VK_OEM_COMMA:
    case VK_OEM_PERIOD:
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_DECIMAL:
    case VK_DIVIDE:
        return true;
    // Enter, Tab, Backspace and Escape end here, although they have control characters.
    default:
        return false;
    }
}

} // namespace win32
