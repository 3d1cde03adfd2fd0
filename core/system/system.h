// The steps that concern the whole machine.
#pragma once

// V-blank has begun: finish the picture and hand the frame over.
void CrvEndFrame();
