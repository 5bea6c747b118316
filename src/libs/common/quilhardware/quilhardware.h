#pragma once

#include "zlcommon_global.h"

#include <string>

// Identifiers of the local machine, read from sysfs, procfs and udev's database. The
// system disk's serial number is the machine's identity for the SDK. Every query gives ""
// when its source cannot be read (no root rights, a virtual machine, a container).
class ZLCOMMON_EXPORT QuilHardWare {
public:
    // Where the sources live; tests point them at a tree of their own.
    struct Roots {
        std::string sys = "/sys";
        std::string proc = "/proc";
        std::string udev = "/run/udev";
    };

    QuilHardWare();
    explicit QuilHardWare(Roots roots);
    virtual ~QuilHardWare();

    // 1 when the sources can be reached, otherwise a negative status (-errno).
    long init();

    // Serial number of the fixed disk that holds "/".
    std::string getSystemDiskSN();
    std::string getBiosSN();
    std::string getBaseBoardSN();
    // The processor's signature as "EDXEAX" of CPUID leaf 1 in hex (16 digits), taken from
    // the feature flags and family/model/stepping of /proc/cpuinfo, or its "Serial" line.
    std::string getCpuId();
    // "XX:XX:XX:XX:XX:XX" of the first wired Ethernet interface that is up.
    std::string getMacAddress();

    // The disk serial clean-up: blanks removed; a 40-character result (an ATA serial
    // shown as hex with blank padding) loses every "2020".
    static std::string cleanDiskSerial(const std::string& serial);

private:
    std::string readText(const std::string& path, size_t limit) const;
    std::string diskOfRoot() const;

    bool m_connected = false;
    Roots m_roots;
};
