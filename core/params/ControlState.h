#pragma once

enum class ControlState : unsigned char {
    Idle = 0, // the page's controls are usable
    Busy = 1, // a reading or a command of the page is under way
};
