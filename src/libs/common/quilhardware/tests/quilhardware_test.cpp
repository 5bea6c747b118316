/*
 * Checks QuilHardWare against small sysfs, procfs and udev trees written to a temporary folder, so
 * results do not depend on the host. A test puts files in place, calls connected to create the
 * root folders and run init, then compares the getters' texts. Because the getters read afresh, a
 * test can replace a file and query the same object again. The last test alone uses the real
 * roots, and checks only the form of the values.
 */
#include "quilhardware/quilhardware.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A machine of our own: sysfs, procfs and udev trees under a temporary folder.
class FakeMachine : public ::testing::Test {
protected:
    // Creates the parent folders as needed and replaces an existing file. Binary mode keeps
    // damaged byte sequences exactly as given.
    void put(const std::string& path, const std::string& text)
    {
        const fs::path full = fs::path(m_dir.path()) / path;
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
    void dir(const std::string& path) { fs::create_directories(fs::path(m_dir.path()) / path); }
    QuilHardWare::Roots roots() const
    {
        return {m_dir.file("sys"), m_dir.file("proc"), m_dir.file("udev")};
    }
    QuilHardWare connected()
    {
        // init fails without these two folders. The udev folder is left out, since init does not
        // ask for it.
        dir("sys");
        dir("proc");
        QuilHardWare hw(roots());
        // A fatal ASSERT_EQ would not compile here, as it needs a function returning void.
        EXPECT_EQ(hw.init(), 1);
        return hw;
    }
    void rootOn(const std::string& majorMinor, const std::string& source = "/dev/sda2")
    {
        // The lines for /proc and /boot are decoys that must be skipped. "shared:1" is an optional
        // field, which makes the parser walk to the "-" before it reads the source.
        put("proc/self/mountinfo",
            "22 1 0:21 / /proc rw - proc proc rw\n"
            "1 0 "
                + majorMinor + " / / rw,relatime shared:1 - ext4 " + source
                + " rw\n"
                  "30 1 8:1 / /boot rw - vfat /dev/sda1 rw\n");
    }
    // sda with partitions sda1 and sda2.
    void sataDisk(const std::string& serialFile)
    {
        put("sys/class/block/sda/dev", "8:0\n");
        put("sys/class/block/sda1/dev", "8:1\n");
        put("sys/class/block/sda2/dev", "8:2\n");
        put("sys/block/sda/dev", "8:0\n");
        put("sys/block/sda/removable", "0\n");
        // Partitions are folders inside the disk's folder, and that is how diskOfRoot gets from
        // sda2 to sda. An empty serialFile writes no serial at all.
        dir("sys/block/sda/sda1");
        dir("sys/block/sda/sda2");
        if (!serialFile.empty())
            put("sys/block/sda/device/serial", serialFile);
    }
    testsupport::TempDir m_dir;
};

TEST_F(FakeMachine, DiskSerialOfTheDiskHoldingRoot)
{
    rootOn("8:2");
    sataDisk("  2020202020202020202020205339564E4E583044  \n");
    // Device 8:2 leads to sda2 and on to sda. After trimming, the serial has 40 characters; six
    // groups of "2020" go and 16 characters remain.
    EXPECT_EQ(connected().getSystemDiskSN(), "5339564E4E583044");

    struct {
        std::string raw, clean;
    } cases[] = {
        {"2020202020202020202020205339564E4E583044", "5339564E4E583044"},
        {"20202020202020202020205339564E4E583044", "20202020202020202020205339564E4E583044"},
        {" WD-WX1 234 ", "WD-WX1234"},
        {"", ""},
    };
    // The second text is short of 40 characters, so its "2020" groups stay. The third loses its
    // inner blank as well as the outer ones.
    for (const auto& c : cases)
        EXPECT_EQ(QuilHardWare::cleanDiskSerial(c.raw), c.clean) << c.raw;
}

TEST_F(FakeMachine, UdevDataComesFirst)
{
    rootOn("8:2");
    sataDisk("FROMSYSFS\n");
    put("udev/data/b8:0", "S:disk/by-id/x\nE:ID_SERIAL=Model_ABC123\nE:ID_SERIAL_SHORT=ABC123\n");
    // ID_SERIAL stands first in the record, yet the short form is taken, and sysfs is not
    // consulted.
    EXPECT_EQ(connected().getSystemDiskSN(), "ABC123");
    put("udev/data/b8:0", "E:ID_SERIAL=Model_ABC123\n");
    // With the short form gone, the full one is used, still ahead of the sysfs serial.
    EXPECT_EQ(connected().getSystemDiskSN(), "Model_ABC123");
}

TEST_F(FakeMachine, MappedRootUsesItsMemberDisk)
{
    rootOn("253:0", "/dev/mapper/vg-root");
    sataDisk("SERIAL1\n");
    put("sys/class/block/dm-0/dev", "253:0\n");
    put("sys/block/dm-0/dev", "253:0\n");
    dir("sys/block/dm-0/slaves/sda2");
    // 253:0 matches dm-0, whose member sda2 lies on sda, so the serial is that of sda. The mapper
    // path is not needed, because the device number is found first.
    EXPECT_EQ(connected().getSystemDiskSN(), "SERIAL1");
}

// Breaks one stage of the lookup at a time and expects an empty text, restoring the good state in
// between so that each failure has a single cause.
TEST_F(FakeMachine, DiskSerialFailsToEmpty)
{
    // No mount table.
    sataDisk("SERIAL1\n");
    EXPECT_EQ(connected().getSystemDiskSN(), "");
    // Root on an overlay (a container).
    put("proc/self/mountinfo", "1 0 0:30 / / rw - overlay overlay rw\n");
    // 0:30 matches no block device, and the source "overlay" does not start with /dev/, so neither
    // way to a name works.
    EXPECT_EQ(connected().getSystemDiskSN(), "");
    // Removable disk.
    rootOn("8:2");
    put("sys/block/sda/removable", "1\n");
    EXPECT_EQ(connected().getSystemDiskSN(), "");
    put("sys/block/sda/removable", "0\n");
    // The serial returns once the flag is 0 again, which shows that the flag alone had suppressed
    // it.
    EXPECT_EQ(connected().getSystemDiskSN(), "SERIAL1");
    // Unreadable or damaged serial.
    put("sys/block/sda/device/serial", std::string("AB\x01\x02", 4));
    // One control byte discards the whole serial; "AB" is not kept.
    EXPECT_EQ(connected().getSystemDiskSN(), "");
    fs::remove(m_dir.file("sys/block/sda/device/serial"));
    EXPECT_EQ(connected().getSystemDiskSN(), "");
    // Not connected.
    put("sys/block/sda/serial", "SERIAL2\n");
    // With device/serial removed, the disk's own serial file is the next choice. This success also
    // shows that the empty result below comes from the skipped init.
    EXPECT_EQ(connected().getSystemDiskSN(), "SERIAL2");
    QuilHardWare idle(roots());
    EXPECT_EQ(idle.getSystemDiskSN(), "");
}

TEST_F(FakeMachine, InitNeedsTheSources)
{
    QuilHardWare hw(roots());
    // Neither folder exists yet, so init fails and the getters stay shut.
    EXPECT_LT(hw.init(), 0);
    EXPECT_EQ(hw.getBiosSN(), "");
    EXPECT_EQ(hw.getCpuId(), "");
    EXPECT_EQ(hw.getMacAddress(), "");
    dir("sys");
    dir("proc");
    EXPECT_EQ(hw.init(), 1);
    // A repeated init is allowed and succeeds again. The folders are still empty, so the getters
    // now fail for lack of files.
    EXPECT_EQ(hw.init(), 1);
    EXPECT_EQ(hw.getBiosSN(), "");
    EXPECT_EQ(hw.getBaseBoardSN(), "");
    EXPECT_EQ(hw.getCpuId(), "");
    EXPECT_EQ(hw.getSystemDiskSN(), "");
    EXPECT_EQ(hw.getMacAddress(), "");
}

TEST_F(FakeMachine, FirmwareSerials)
{
    put("sys/class/dmi/id/product_serial", "  0123456789ABCDEFGHIJKLMN\n");
    put("sys/class/dmi/id/board_serial", std::string(300, 'B') + "\n");
    auto hw = connected();
    // 24 characters are cut to 20 after the leading blanks are trimmed; the board serial goes from
    // 300 to 256.
    EXPECT_EQ(hw.getBiosSN(), "0123456789ABCDEFGHIJ");
    EXPECT_EQ(hw.getBaseBoardSN(), std::string(256, 'B'));
    // The explicit length is needed because the bytes include a NUL, which would end a plain C
    // string.
    put("sys/class/dmi/id/product_serial", std::string("\xff\x00\x10", 3));
    EXPECT_EQ(hw.getBiosSN(), "");
}

TEST_F(FakeMachine, ProcessorSignature)
{
    const std::string intelFlags
        = "fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov "
          "pat pse36 clflush dts acpi mmx fxsr sse sse2 ss ht tm pbe syscall "
          "nx lm avx2";
    auto block = [](int n, const std::string& family, const std::string& model,
                     const std::string& stepping, const std::string& flags) {
        // "model name" is there to show that it is not mistaken for "model".
        return "processor\t: " + std::to_string(n) + "\ncpu family\t: " + family
            + "\nmodel\t\t: " + model + "\nmodel name\t: Some CPU\nstepping\t: " + stepping
            + "\nflags\t\t: " + flags + "\n\n";
    };
    put("proc/cpuinfo",
        block(0, "6", "158", "10", intelFlags) + block(1, "6", "158", "10", intelFlags));
    auto hw = connected();
    // Model 158 is 0x9E: E goes to the low model field and 9 to the extended one, giving 000906EA.
    // In BFEBFBFF the clear bits are 10, 18, 20 and 30; pn (18) and ia64 (30) are missing from the
    // flags, the other two have no name.
    EXPECT_EQ(hw.getCpuId(), "BFEBFBFF000906EA");

    put("proc/cpuinfo",
        block(0, "26", "2", "1",
            "fpu de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat pse36 "
            "clflush mmx fxsr sse sse2 ht syscall"));
    // Family 26 needs the extended field: 26 - 15 = 11, the B in 00B00F21.
    EXPECT_EQ(hw.getCpuId(), "178BFBFD00B00F21");

    put("proc/cpuinfo",
        "processor\t: 0\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\n"
        "Serial\t\t: 10000000abcdef01\n");
    // The first block yields nothing. The second ends without a blank line, so it counts only
    // through the final finish call, and its letters keep their case.
    EXPECT_EQ(hw.getCpuId(), "10000000abcdef01");

    put("proc/cpuinfo", block(0, "six", "158", "10", intelFlags));
    // A family that is not a number voids the signature; no partial value is given.
    EXPECT_EQ(hw.getCpuId(), "");
    put("proc/cpuinfo", "");
    EXPECT_EQ(hw.getCpuId(), "");
}

TEST_F(FakeMachine, MacOfTheFirstWiredInterfaceThatIsUp)
{
    auto netif = [this](const std::string& name, int index, const std::string& type,
                     const std::string& flags, const std::string& state, const std::string& address,
                     const std::string& uevent = "") {
        const std::string d = "sys/class/net/" + name + "/";
        put(d + "ifindex", std::to_string(index) + "\n");
        put(d + "type", type + "\n");
        put(d + "flags", flags + "\n");
        put(d + "operstate", state + "\n");
        put(d + "address", address + "\n");
        put(d + "uevent", uevent);
    };
    // Three interfaces that must be passed over: lo for its type, the other two for their DEVTYPE
    // although they are up.
    netif("lo", 1, "772", "0x9", "unknown", "00:00:00:00:00:00");
    netif("wlan0", 2, "1", "0x1003", "up", "aa:aa:aa:aa:aa:aa", "DEVTYPE=wlan\nINTERFACE=wlan0\n");
    netif("bnep0", 3, "1", "0x1003", "up", "bb:bb:bb:bb:bb:bb", "DEVTYPE=bluetooth\n");
    auto hw = connected();
    EXPECT_EQ(hw.getMacAddress(), "");

    // eth0 has bit 0 of its flags clear (0x1002). eth9 is up and comes earlier by index, but its
    // address does not parse.
    netif("eth0", 5, "1", "0x1002", "down", "0c:0c:0c:0c:0c:0c");
    netif("eth9", 4, "1", "0x1003", "up", "zz:zz");
    EXPECT_EQ(hw.getMacAddress(), "");
    netif("enp3s0", 7, "1", "0x1003", "up", "a4:bb:6d:01:02:0f");
    netif("enp2s0", 6, "1", "0x1003", "up", "a4:bb:6d:01:02:0e");
    // Index 6 beats index 7 although enp3s0 was written first, and the hex digits come out in
    // upper case.
    EXPECT_EQ(hw.getMacAddress(), "A4:BB:6D:01:02:0E");
}

// The values differ from host to host and may be empty, so only lengths and character ranges are
// checked.
TEST(QuilHardWareHere, ThisMachineGivesCleanValuesOrNothing)
{
    QuilHardWare hw;
    ASSERT_EQ(hw.init(), 1);
    for (const std::string& value : {hw.getSystemDiskSN(), hw.getBiosSN(), hw.getBaseBoardSN(),
             hw.getCpuId(), hw.getMacAddress()}) {
        EXPECT_LE(value.size(), 256u);
        EXPECT_TRUE(std::all_of(value.begin(), value.end(), [](char c) {
            return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
        })) << value;
    }
    const std::string mac = hw.getMacAddress();
    EXPECT_TRUE(mac.empty() || mac.size() == 17) << mac;
}

} // namespace
