/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "http/ihttphelper.h"

IHttpHelper::~IHttpHelper() = default;
