// The steps that concern the whole machine.
#pragma once

// Power cycle and soft reset of the whole machine.
void CrvHardReset();
void CrvSoftReset();

// V-blank has begun: finish the picture and hand the frame over.
void CrvEndFrame();
