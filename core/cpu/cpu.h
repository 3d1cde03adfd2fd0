// Entry points of the main CPU that the host calls.
#pragma once

// Runs the main CPU until the frame's visible lines are done.
void CrvRunFrame();
