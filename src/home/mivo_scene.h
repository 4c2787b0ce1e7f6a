#pragma once

// The drawn scenes, in their fixed order.
enum class MivoScene { bus, air, fiber, call, market, seal, care, bowl, shop, map };
