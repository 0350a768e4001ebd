#pragma once

/// @file
/// The whole public interface of the library.
