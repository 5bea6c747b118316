#include "datamanager/idatamanager.h"

// Out of line, so that the interface's type information lives once, in this library.
IDataManager::~IDataManager() = default;
