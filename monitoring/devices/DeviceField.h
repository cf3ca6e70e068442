#pragma once

// A row of the device table, each device being a column.
enum class DeviceField : unsigned char {
    Address = 0, // address, with the status lamp
    Name = 1,    // editable name
    State = 2,   // controller state name
};
