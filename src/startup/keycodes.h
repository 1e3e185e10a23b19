// The key codes the game polls by number: the platform's virtual key numbering (the same
// numbers the settings file stores for the five bindings).  Letters are their capitals'
// character codes.
#pragma once

constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kKeyN = 78;
constexpr int kKeyY = 89;
constexpr int kKeyLeftControl = 162;
