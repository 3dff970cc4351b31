// Headers nearly every translation unit includes, compiled once per target.
#pragma once
#ifdef __cplusplus
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#endif
