#pragma once
// Dialogue variables: the table that fills "{Prof}", "{Kid1:e}",
// "{World:gems}" and the like in dialogue text. Names and pronouns carry
// the typesetter's colour markup in a colour of each character's own; a
// name holding a brace is wrapped in "{pre:N}" so it never acts as markup.
// Every value is a pure function of the four names and of the world's name
// and gem count.
#include <string>
#include <unordered_map>

struct World;

// Key ("Prof", "Kid1:em", "World:Gems", ...) to value. Adding a key that is
// present keeps the first value.
using DialogVariables = std::unordered_map<std::string, std::string>;

// The text with every "{key}" replaced by its value; values are not
// scanned again. A "{" without a "}" after it, or a key the table lacks,
// gives the empty text: with `failed` given *failed becomes true and
// nothing is logged; without it a missing key is logged on the error
// stream, and so is an unclosed "{".
std::string substitute(const DialogVariables& vars, const std::string& text, bool* failed);

// The 53 variables of a team: each character's name and pronouns, the
// vehicle's, and the world's name and gem count in words. world may be null.
DialogVariables make_dialog_variables(const std::string& prof, const std::string& kid1,
                                      const std::string& kid2, const std::string& car,
                                      const World* world);
