// One SDL virtual joystick for the joystick tests: the joystick part of SDL started, the stick
// attached and opened, and everything detached and stopped again at the end.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

namespace testsupport {

class VirtualJoystick {
public:
    // Starts SDL's joysticks; false (the caller skips) when a real joystick is attached.
    static bool Begin() {
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_JoystickUpdate();
        return SDL_NumJoysticks() == 0;
    }
    // Closes the stick, detaches every virtual one and stops SDL's joysticks.
    void End() {
        if (stick)
            SDL_JoystickClose(stick);
        stick = nullptr;
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // A game-controller stick with the given parts; the caller ASSERTs `stick`.
    void Attach(const char* name, int axes, int buttons, int hats = 0, Uint16 vendor = 0, Uint16 product = 0) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    void Detach() {
        SDL_JoystickClose(stick);
        stick = nullptr;
        SDL_JoystickDetachVirtual(0);
    }

    SDL_Joystick* stick = nullptr;
};

} // namespace testsupport
