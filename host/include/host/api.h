// Import/export attribute for the host library, the stand-in for the closed
// framework library that plugin modules import their handle operations from.
#pragma once

#if defined(_WIN32)
#if defined(HOST_BUILDING_LIBRARY)
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __declspec(dllimport)
#endif
#else
#define HOST_API __attribute__((visibility("default")))
#endif
