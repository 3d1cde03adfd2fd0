// What the core asks of the netplay server.
#pragma once

// Tells every ready client to swap its joypads, before the server does.
void CrvNetplayBroadcastSwapJoypads();
