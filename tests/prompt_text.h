#ifndef PROMPT_TEXT_H
#define PROMPT_TEXT_H

#include <string>

// The instruction line and the prompts of years 1 to `years`, as written
// when the figures are not typed.
inline std::string prompts_up_to(int years)
{
    std::string text = "please enter the product of states in each year\n";
    for (int year = 1; year <= years; ++year) {
        text += "year " + std::to_string(year) + " >>> ";
    }
    return text;
}

#endif
