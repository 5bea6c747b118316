/*
 * Defines the virtual destructor out of line, giving the class's vtable one home in the library.
 */
#include "imodule/imodule.h"

IModule::~IModule() = default;
