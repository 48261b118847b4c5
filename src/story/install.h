#pragma once
// Hands the story layer to the layers below it, which cannot name it: the
// teams get the loaded scripts and the cut-scene player, the play screen its
// cut-scene overlay, settings menu and tutorial. Called once at start-up.
void install_story();
