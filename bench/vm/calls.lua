-- Recursive function calls.
local fib
fib = function(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function work() return fib(35) end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)
