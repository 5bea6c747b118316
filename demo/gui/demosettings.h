#pragma once

#include <string>

// Where the demo keeps the SDK's files and what it tells the SDK about its issuer. Read from the
// settings file config/demo.json beside the program ({"rootDir": ..., "company": ...,
// "phone": ..., "email": ...}; TARSIC_DEMO_SETTINGS names another file); TARSIC_DEMO_ROOT
// overrides the root. Without settings the root is ~/tarsiccore (./tarsiccore without a home)
// and the three credentials are placeholders.
class DemoSettings {
public:
    static DemoSettings load();

    const std::string& rootDir() const { return m_rootDir; }
    // The JSON object with "company", "phone" and "email", in that order.
    const std::string& credentials() const { return m_credentials; }

private:
    std::string m_rootDir;
    std::string m_credentials;
};
