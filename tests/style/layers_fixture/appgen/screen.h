#pragma once
// The upper layer.
