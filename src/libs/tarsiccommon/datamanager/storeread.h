#pragma once

#include "datamanager/tarsicfieldname.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <string>

// The reads of one step of the local store (IDataManager::read, and a change's own reads), all
// inside the step's transaction: every value comes from one version of the store, whatever
// other threads and programs commit meanwhile. A read gives "" (or false, 0) for what is not
// stored; a statement that fails makes the whole step fail.
class TARSICCOMMON_EXPORT StoreRead {
public:
    virtual ~StoreRead();

    // commonconfig
    virtual std::string setting(TarsicFieldName field) = 0;
    // RegistrationLoginForm: the cloud account.
    virtual std::string cloud(TarsicFieldName field) = 0;
    // terminalinfo, by serial number (never empty).
    virtual bool hasTerminal(const std::string& sn) = 0;
    virtual std::string terminal(const std::string& sn, TarsicFieldName field) = 0;
    // programinfo, by ID.
    virtual bool hasProgram(std::int64_t id) = 0;
    virtual std::string program(std::int64_t id, TarsicFieldName field) = 0;
    // The largest stored program ID, 0 when there is none.
    virtual std::int64_t largestProgramID() = 0;
};
