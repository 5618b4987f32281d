@echo off
echo Hello from the Hello sample product.
pause
