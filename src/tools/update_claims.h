#pragma once
// The claims tools: every level's claims rebuilt from the recorded game
// paths, a few fixed rules per level and the level's symmetries, then
// written back into the level texts or only compared with them.
#include "editor/edit.h"
#include "editor/edit_records.h"
#include "tools/tool_failures.h"

enum WriteResultsEnum { WRITE_RESULTS = 0, REPORT_RESULTS = 1 };
enum UserLevelsEnum { USER_LEVELS = 0, GAME_LEVELS = 1 };

// Each returns what it could not read, load or write, and whether it wrote
// (or compared) at least one level.
// "update-claims": game level texts rewritten.
ToolFailures update_claims();
// "update-user-claims": user level texts rewritten.
ToolFailures update_user_claims();
// "check-claims": game levels compared, nothing written.
ToolFailures check_claims();

ToolFailures do_claims(WriteResultsEnum write, UserLevelsEnum levels);

// True when a makes b redundant: same state and portals, every gem of b's,
// and either more gems in no more ticks or the same gems in fewer.
bool claim_dominates(const E_Claim& a, const E_Claim& b);

// Adds the claim unless a claim of the level dominates it, and drops every
// claim it dominates, so the set never holds two claims of which one
// dominates the other.
void insert_better(Edit& edit, const E_Claim& claim);
