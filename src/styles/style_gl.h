#pragma once
// Hands the art styles their OpenGL side: raster computations render their
// tiles on the main thread and the ambient style paints its light. Runs by
// itself when the styles' graphics unit is linked; calling it again does
// nothing. Without it raster layers come out empty.
void install_style_gl();
