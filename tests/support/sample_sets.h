// The four sets of the sample host folder as the swap tests lay them out: winter active.
#pragma once

#include <map>
#include <string>

#include "tests/support/host_folder.h"

namespace testing_host {

using Tree = std::map<std::string, std::string>;

inline const std::string kWinter = set("winter", "zima\r\n");
inline const std::string kSpring = set("spring", "wiosna\r\n");
inline const std::string kSummer = set("summer", "lato\r\n");
inline const std::string kAutumn = set("autumn", "jesien\r\n");

inline const Tree kStart = {{"textures", kWinter},
                            {"textures_wiosna", kSpring},
                            {"textures_lato", kSummer},
                            {"textures_jesien", kAutumn}};

inline void addSampleSets(HostFolder& host) {
    host.addSet("textures", "zima\r\n", "winter");
    host.addSet("textures_wiosna", "wiosna\r\n", "spring");
    host.addSet("textures_lato", "lato\r\n", "summer");
    host.addSet("textures_jesien", "jesien\r\n", "autumn");
}

}  // namespace testing_host
