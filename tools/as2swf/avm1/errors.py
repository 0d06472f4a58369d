"""The one error type of the compiler: a message tied to a place in a source file."""


class CompileError(Exception):
    def __init__(self, file, line, message):
        super().__init__(f"{file}:{line}: {message}")
        self.file = file
        self.line = line
        self.message = message
