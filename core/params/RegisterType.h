#pragma once

// Which devices' values a setter slot receives.
enum class RegisterType : unsigned char {
    CurrentDevice = 0, // only the device selected in the device list
    AnyDevice = 1,     // every listed device
};
