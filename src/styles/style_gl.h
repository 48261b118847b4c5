#pragma once
// Hands the art styles their OpenGL side (see StyleDrawing, styles/raster.h):
// raster computations render their tiles on the main thread and the ambient
// style paints its light. Called once at start-up, before anything computes
// art; the fetching of the GL entry points waits for the context.
void install_style_gl();
