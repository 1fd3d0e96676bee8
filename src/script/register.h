// Registration of the script interpreter (called by the composition root).
#pragma once

void VLQ_Register();
