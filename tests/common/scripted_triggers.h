// The scripting messages that make twenty six-outlet triggers in a patcher, join every outlet of
// each to one "print pr" and bang each trigger: sent in order to a thispatcher, they print 120
// lines "pr: bang". Tests use them to see that boxes made after a free work whole.
#pragma once

#include <string>
#include <vector>

namespace ruxtest {

inline std::vector<std::string> twenty_triggers_script() {
    std::vector<std::string> steps{"script newdefault pr 700 10 print pr"};
    for (int i = 0; i < 20; ++i)
        steps.push_back("script newdefault r" + std::to_string(i) + " " + std::to_string(10 + i * 30) +
                        " 600 t b b b b b b");
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < 6; ++k)
            steps.push_back("script connect r" + std::to_string(i) + " " + std::to_string(k) + " pr 0");
    for (int i = 0; i < 20; ++i) steps.push_back("script send r" + std::to_string(i) + " bang");
    return steps;
}

}  // namespace ruxtest
