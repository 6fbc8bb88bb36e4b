#pragma once
// The lower layer.
