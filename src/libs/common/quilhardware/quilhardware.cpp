/*
 * Gathers machine identifiers by parsing small text files below three root folders. init must
 * succeed first: it checks the sys and proc roots and sets m_connected, and until then the getters
 * return an empty string. Files are read again on each query, so nothing is cached and a changed
 * source shows at once. A source that is missing, damaged or unsuitable ends as an empty string,
 * not as an exception. The longest path is the system disk's: the mount table gives a device
 * number, diskOfRoot turns it into a whole disk, and the serial then comes from udev or, failing
 * that, sysfs.
 */
#include "quilhardware.h"

#include "spdlogger/spdlogger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// stat follows symbolic links, which matters because the entries of /sys/block and
// /sys/class/block are links to the real device folders.
bool isDir(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

// Sorted, because readdir promises no order and callers take the first match or the front entry. A
// folder that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> listDir(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path)
{
    // Streams to the end instead of asking for the size first, as procfs files report a size of 0.
    // A missing file and an empty one look alike to callers.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps printable ASCII only, so that a damaged source never gives control bytes.
bool printable(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

// Feature bits of CPUID leaf 1, EDX, by their /proc/cpuinfo flag names.
const std::map<std::string, int>& edxFlags()
{
    // Built once, on the first call. Bits 10 and 20 have no entry, so they stay clear in the
    // signature.
    static const std::map<std::string, int> flags = {
        {"fpu", 0},
        {"vme", 1},
        {"de", 2},
        {"pse", 3},
        {"tsc", 4},
        {"msr", 5},
        {"pae", 6},
        {"mce", 7},
        {"cx8", 8},
        {"apic", 9},
        {"sep", 11},
        {"mtrr", 12},
        {"pge", 13},
        {"mca", 14},
        {"cmov", 15},
        {"pat", 16},
        {"pse36", 17},
        {"pn", 18},
        {"clflush", 19},
        {"dts", 21},
        {"acpi", 22},
        {"mmx", 23},
        {"fxsr", 24},
        {"sse", 25},
        {"sse2", 26},
        {"ss", 27},
        {"ht", 28},
        {"tm", 29},
        {"ia64", 30},
        {"pbe", 31},
    };
    return flags;
}

bool toNumber(const std::string& text, unsigned long& value)
{
    // The digit check comes first because stoul would also take leading blanks, a sign or trailing
    // text ("-1" would wrap to a huge value). What is left for the catch is a number too large for
    // unsigned long.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    try {
        value = std::stoul(text);
        return true;
    } catch (...) {
        return false;
    }
}

// One processor block of /proc/cpuinfo.
std::string cpuIdOf(const std::map<std::string, std::string>& block)
{
    auto serial = block.find("Serial");
    // A Serial line wins over the computed signature. Emptiness is tested separately because
    // printable accepts an empty text.
    if (serial != block.end() && !serial->second.empty() && printable(serial->second))
        return serial->second;
    auto family = block.find("cpu family"), model = block.find("model"),
         stepping = block.find("stepping"), flags = block.find("flags");
    unsigned long f = 0, m = 0, s = 0;
    // The end() tests must stay ahead of the toNumber calls that use the iterators. The limits
    // keep each number inside its bit field: the family is at most 15 plus an 8-bit extension, the
    // model two nibbles, the stepping one. A larger value would spill into its neighbour.
    if (family == block.end() || model == block.end() || stepping == block.end()
        || flags == block.end() || !toNumber(family->second, f) || !toNumber(model->second, m)
        || !toNumber(stepping->second, s) || f > 0xff + 0xf || m > 0xff || s > 0xf)
        return std::string();
    // Signature: the family above 15 goes to the extended family field, the model's high
    // nibble to the extended model field (for families 6 and 15).
    unsigned long eax = s | ((m & 0xf) << 4);
    // Family 26 is 15 + 11, so 0xF00 and 0xB00000 are set; with model 2 and stepping 1 the result
    // is 00B00F21. Family 6, model 158 (0x9E), stepping 10 gives 000906EA.
    if (f >= 0xf)
        eax |= (0xful << 8) | ((f - 0xf) << 20);
    else
        eax |= f << 8;
    if (f == 6 || f >= 0xf)
        eax |= (m >> 4) << 16;
    unsigned long edx = 0;
    std::istringstream words(flags->second);
    // Whole words are looked up, so "sse2" never counts as "sse". Names that belong to other CPUID
    // leaves, such as avx2, are not in the table and are passed over.
    for (std::string word; words >> word;) {
        auto bit = edxFlags().find(word);
        if (bit != edxFlags().end())
            edx |= 1ul << bit->second;
    }
    char text[20] = {};
    // The masks hold each half to 8 digits where unsigned long has 64 bits, so 16 digits and the
    // terminator fit the buffer.
    std::snprintf(text, sizeof text, "%08lX%08lX", edx & 0xffffffffUL, eax & 0xffffffffUL);
    return text;
}

} // namespace

QuilHardWare::QuilHardWare() = default;

QuilHardWare::QuilHardWare(Roots roots)
    : m_roots(std::move(roots))
{
}

QuilHardWare::~QuilHardWare() = default;

long QuilHardWare::init()
{
    // Cleared first, so that a failed repeat of init also shuts the getters. The udev root is not
    // checked: without it getSystemDiskSN falls back to sysfs.
    m_connected = false;
    for (const std::string* root : {&m_roots.sys, &m_roots.proc}) {
        if (!isDir(*root)) {
            TLOG_DEBUG("QuilHardWare::init, Could not connect, {} is not readable", *root);
            return -ENOENT;
        }
    }
    m_connected = true;
    return 1;
}

std::string QuilHardWare::readText(const std::string& path, size_t limit) const
{
    // Trimming has to precede the printable check, since the newline that ends a sysfs value would
    // count as a control byte. The cut to the limit comes last and so counts from the first
    // visible character.
    std::string text = trim(readFile(path));
    if (!printable(text))
        return std::string();
    return text.substr(0, limit);
}

std::string QuilHardWare::getBiosSN()
{
    if (!m_connected)
        return std::string();
    return readText(m_roots.sys + "/class/dmi/id/product_serial", 20);
}

std::string QuilHardWare::getBaseBoardSN()
{
    if (!m_connected)
        return std::string();
    return readText(m_roots.sys + "/class/dmi/id/board_serial", 256);
}

std::string QuilHardWare::getCpuId()
{
    if (!m_connected)
        return std::string();
    std::istringstream in(readFile(m_roots.proc + "/cpuinfo"));
    std::map<std::string, std::string> block;
    std::string id;
    // Closes the current block. A block without a usable identifier leaves the earlier result in
    // place.
    auto finish = [&] {
        if (!block.empty()) {
            const std::string value = cpuIdOf(block);
            if (!value.empty())
                id = value; // like a query with several results: the last one counts
        }
        block.clear();
    };
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (trim(line).empty()) {
            finish();
        } else if (colon != std::string::npos) {
            // Keys are padded with tabs before the colon, hence the trim. Exact keys keep "model"
            // apart from "model name"; a key repeated within a block takes its last value.
            block[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
    }
    // Covers a last block with no blank line after it; if it was closed already, the map is empty
    // and nothing happens.
    finish();
    return id.substr(0, 20);
}

std::string QuilHardWare::cleanDiskSerial(const std::string& serial)
{
    std::string text;
    for (char c : serial)
        if (c != ' ')
            text.push_back(c);
    // The length is taken after the blanks are gone. Each search restarts at the front, so a
    // "2020" that forms when the two sides of an erased one meet goes too: "22020020" within such
    // a text first becomes "2020", then nothing.
    if (text.size() == 40) {
        for (auto pos = text.find("2020"); pos != std::string::npos; pos = text.find("2020"))
            text.erase(pos, 4);
    }
    return text;
}

// Name of the whole disk (as under /sys/block) that holds the root file system.
std::string QuilHardWare::diskOfRoot() const
{
    std::string device, source;
    std::istringstream mounts(readFile(m_roots.proc + "/self/mountinfo"));
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, mountPoint;
        if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint) || mountPoint != "/")
            continue;
        // The fields after " - " are the file system type and the mount source.
        std::string word, fsType, src;
        // The number of optional fields before the "-" varies, from none upwards, so they are
        // walked over, not counted.
        while (fields >> word && word != "-") { }
        fields >> fsType >> src;
        // No break here: a later line for "/" replaces an earlier one, as a later mount covers the
        // one below it.
        device = majorMinor;
        source = src;
    }
    if (device.empty())
        return std::string();

    const std::string classBlock = m_roots.sys + "/class/block/";
    std::string name;
    // Matching by device number works even when the mount source is an alias such as
    // /dev/mapper/vg-root.
    for (const std::string& entry : listDir(classBlock)) {
        if (trim(readFile(classBlock + entry + "/dev")) == device) {
            name = entry;
            break;
        }
    }
    // Some file systems, btrfs among them, report a device number that belongs to no block device.
    // The last part of the source path then serves as the name: "/dev/sda2" gives "sda2".
    if (name.empty() && source.rfind("/dev/", 0) == 0) {
        const std::string base = source.substr(source.rfind('/') + 1);
        if (!base.empty() && isDir(classBlock + base))
            name = base;
    }

    const std::string block = m_roots.sys + "/block/";
    // Each round climbs from a partition to its disk, then steps down to a member if the disk is a
    // mapped one. For dm-0 on sda2, round one finds dm-0 and its member sda2, round two finds sda,
    // which has no members and is returned. The bound of 8 ends the walk on a very deep or
    // circular stack, with an empty result.
    for (int depth = 0; depth < 8 && !name.empty(); ++depth) {
        std::string disk;
        if (isDir(block + name)) {
            disk = name;
        } else {
            for (const std::string& candidate : listDir(block)) {
                if (isDir(block + candidate + "/" + name)) {
                    disk = candidate;
                    break;
                }
            }
        }
        if (disk.empty())
            return std::string();
        // A mapped device (LVM, encryption) stands on the disk of its first member.
        const auto slaves = listDir(block + disk + "/slaves");
        if (slaves.empty())
            return disk;
        name = slaves.front();
    }
    return std::string();
}

std::string QuilHardWare::getSystemDiskSN()
{
    if (!m_connected)
        return std::string();
    const std::string disk = diskOfRoot();
    if (disk.empty()) {
        TLOG_DEBUG("QuilHardWare::getSystemDiskSN, Could not get SystemDisk ID: no disk holds /");
        return std::string();
    }
    const std::string diskDir = m_roots.sys + "/block/" + disk;
    // A missing removable file reads as empty and so counts as a fixed disk.
    if (trim(readFile(diskDir + "/removable")) == "1") {
        TLOG_DEBUG("QuilHardWare::getSystemDiskSN, {} is removable", disk);
        return std::string();
    }
    std::string serial;
    const std::string dev = trim(readFile(diskDir + "/dev"));
    if (!dev.empty()) {
        // udev names a block device's record by "b" and its number, for instance b8:0 for the
        // whole disk, not the partition.
        std::istringstream udev(readFile(m_roots.udev + "/data/b" + dev));
        std::string full;
        for (std::string line; std::getline(udev, line);) {
            // 18 and 12 are the lengths of the two prefixes. The "=" in the second keeps it from
            // matching ID_SERIAL_SHORT.
            if (line.rfind("E:ID_SERIAL_SHORT=", 0) == 0)
                serial = line.substr(18);
            else if (line.rfind("E:ID_SERIAL=", 0) == 0)
                full = line.substr(12);
        }
        // Decided after the loop, so the short serial wins whatever the order of the lines.
        if (serial.empty())
            serial = full;
    }
    for (const char* file : {"/device/serial", "/serial"}) {
        if (serial.empty() && exists(diskDir + file))
            serial = readFile(diskDir + file);
    }
    serial = trim(serial);
    if (!printable(serial))
        serial.clear();
    // Cleaned before the cut, because cleanDiskSerial depends on the full length.
    serial = cleanDiskSerial(serial).substr(0, 256);
    if (serial.empty())
        TLOG_DEBUG("QuilHardWare::getSystemDiskSN, Could not get SystemDisk SN of {}", disk);
    return serial;
}

std::string QuilHardWare::getMacAddress()
{
    if (!m_connected)
        return std::string();
    const std::string net = m_roots.sys + "/class/net/";
    std::vector<std::pair<long, std::string>> interfaces;
    for (const std::string& name : listDir(net)) {
        long index = 0;
        try {
            // Entries without a numeric ifindex, such as the plain file bonding_masters, make stol
            // throw and are left out.
            index = std::stol(trim(readFile(net + name + "/ifindex")));
        } catch (...) {
            continue;
        }
        interfaces.emplace_back(index, name);
    }
    // Orders by interface index; the name matters only between equal indexes.
    std::sort(interfaces.begin(), interfaces.end());
    for (const auto& item : interfaces) {
        const std::string dir = net + item.second;
        if (trim(readFile(dir + "/type")) != "1") // ARPHRD_ETHER; loopback is 772
            continue;
        const std::string uevent = readFile(dir + "/uevent");
        // Wi-Fi and Bluetooth interfaces can also report type 1, so the type test alone would let
        // them through.
        if (uevent.find("DEVTYPE=wlan") != std::string::npos
            || uevent.find("DEVTYPE=bluetooth") != std::string::npos || exists(dir + "/wireless")
            || exists(dir + "/phy80211"))
            continue;
        unsigned long flags = 0;
        try {
            flags = std::stoul(trim(readFile(dir + "/flags")), nullptr, 16);
        } catch (...) {
            continue;
        }
        const std::string state = trim(readFile(dir + "/operstate"));
        // Bit 0 is IFF_UP, the administrative state, while operstate tells of the link. "unknown"
        // is accepted because some drivers never report a link state.
        if (!(flags & 0x1) || (state != "up" && state != "unknown"))
            continue;
        unsigned int b[6] = {};
        char tail = 0;
        const std::string address = trim(readFile(dir + "/address"));
        // A seventh conversion into tail means text after the address, so exactly 6 is required.
        // As %2x also takes a single digit, the length of 17 rejects short groups.
        if (std::sscanf(address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3],
                &b[4], &b[5], &tail)
                != 6
            || address.size() != 17)
            continue;
        if ((b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0)
            continue;
        char text[18] = {};
        std::snprintf(
            text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        return text;
    }
    return std::string();
}
