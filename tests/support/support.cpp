// Fake backend and fixtures for tests.
