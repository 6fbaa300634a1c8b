#pragma once

// The process's own memory, from /proc/self (Linux).

#include <cstring>
#include <fstream>
#include <string>

// A line of /proc/self/status in KiB ("VmHWM:", "VmRSS:"); -1 when missing.
inline long long memoriaKb(const char *clave)
{
    std::ifstream estado("/proc/self/status");
    std::string linea;
    while (std::getline(estado, linea)) {
        if (linea.rfind(clave, 0) == 0)
            return std::stoll(linea.substr(std::strlen(clave)));
    }
    return -1;
}

// Lets VmHWM start again from the present size (Linux 4.0 and later).
inline bool reiniciarPico()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return bool(f);
}
